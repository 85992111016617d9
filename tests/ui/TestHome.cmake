# The window tests' HOME (cmake -DHOME_DIR=<folder> -DMODE=prepare|check -P TestHome.cmake):
# "prepare" makes it an empty folder, "check" fails when anything was written under it.
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${HOME_DIR}")
  file(MAKE_DIRECTORY "${HOME_DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${HOME_DIR}" "${HOME_DIR}/*")
  if(written)
    list(JOIN written ", " listed)
    message(FATAL_ERROR "The window tests wrote into their HOME (${HOME_DIR}): ${listed}")
  endif()
else()
  message(FATAL_ERROR "MODE is prepare or check")
endif()
