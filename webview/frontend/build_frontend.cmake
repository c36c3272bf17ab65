# Builds the web front end into OUT_DIR and writes the C++ source that embeds it (OUT_CPP).
# Called by the build with -DNPM=... -DNODE=... -DSOURCE_DIR=... -DOUT_DIR=... -DOUT_CPP=...
# -DVERSION=... (the program's version, which the page shows).
if(NOT EXISTS "${SOURCE_DIR}/node_modules/.package-lock.json")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE ci_result)
  if(NOT ci_result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${SOURCE_DIR}")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "VITE_MORVENKAST_VERSION=${VERSION}"
                        "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE build_result)
if(NOT build_result EQUAL 0)
  message(FATAL_ERROR "the web front end did not build")
endif()
execute_process(COMMAND "${NODE}" "${SOURCE_DIR}/embed_assets.mjs" "${OUT_DIR}" "${OUT_CPP}"
                RESULT_VARIABLE embed_result)
if(NOT embed_result EQUAL 0)
  message(FATAL_ERROR "embedding the web front end failed")
endif()
