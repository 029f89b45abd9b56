# Selvane's own code builds without warnings. CI turns them into errors
# (SELVANE_WERROR=ON), so a new warning fails the build where it appears;
# local builds keep going, as a warning there should not stop an experiment.
option(SELVANE_WERROR "Treat warnings in Selvane's own code as errors" OFF)

# Unused parameters stay allowed: handlers and overrides that ignore an
# argument keep its name for the reader.
function(selvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(SELVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
