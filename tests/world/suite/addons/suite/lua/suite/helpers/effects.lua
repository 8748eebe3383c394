-- Effects are the client's: this server has no effects library.
SuiteHelpers.effectsStarted = true
SuiteHelpers.dispatch = effects.Create
SuiteHelpers.effectsDone = true
