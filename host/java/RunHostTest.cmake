# Runs one Java host test in a fresh data folder.
# -DJAVA=... -DJAR=... -DLIBDIR=... -DSEED=... -DDATA=... -DASSETS=... -DMODE=...
# [-DPRELOAD=...] (the sanitizer runtime a JVM must load first)
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
set(ENV{QUORRIN_DATA_DIR} ${DATA})
set(ENV{QUORRIN_ASSETS} ${ASSETS})
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)

execute_process(COMMAND ${SEED} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "seeding the store failed: ${rc}")
endif()

if(PRELOAD)
  # The JVM uses SIGSEGV itself, and what it keeps at exit is not the game's.
  set(ENV{LD_PRELOAD} ${PRELOAD})
  set(ENV{ASAN_OPTIONS} "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1")
endif()
execute_process(COMMAND ${JAVA} -Xss8m -Djava.library.path=${LIBDIR} -cp ${JAR} com.brastovel.quorrin.HostTest ${MODE}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "HostTest ${MODE} failed: ${rc}")
endif()
