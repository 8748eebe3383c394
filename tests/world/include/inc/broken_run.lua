local filter = RecipientFilter()
