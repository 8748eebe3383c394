error("deeper broke")
