# TEMPYX_WINE_CACHE: the user's cache directory ($XDG_CACHE_HOME, else
# ~/.cache), where the Windows toolchains keep their Wine prefixes, outside
# the source tree.
if(DEFINED ENV{XDG_CACHE_HOME})
  set(TEMPYX_WINE_CACHE "$ENV{XDG_CACHE_HOME}")
else()
  set(TEMPYX_WINE_CACHE "$ENV{HOME}/.cache")
endif()
