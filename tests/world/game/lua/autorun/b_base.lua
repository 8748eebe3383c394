-- Autorun files run in name order per folder, across lua/ and the addons.
AUTORUN_ORDER = AUTORUN_ORDER or {}
AUTORUN_ORDER[#AUTORUN_ORDER + 1] = debug.getinfo(1, "S").source
