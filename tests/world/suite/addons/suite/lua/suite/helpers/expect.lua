SuiteHelpers = {}

function SuiteHelpers.expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end
