# `cmake --install` layout, split into the components the Debian packages are
# made of: runtime (libtesmora-ctp1), development (libtesmora-ctp-dev) and tools
# (tesmora-tools), with the stand-in CTP client libraries apart
# (libtesmora-ctp-standin). Nothing of tests/ or bench/ is installed.
include(CMakePackageConfigHelpers)

set(TESMORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TesmoraCTP)
# Architecture-dependent (its libraries), so under the library folder.
set(TESMORA_INSTALL_SDKDIR ${CMAKE_INSTALL_LIBDIR}/tesmora/ctp-sdk)
set(TESMORA_INSTALL_DOCDIR share/doc/tesmora-ctp)

# The library and its symlinks; the unversioned link name is for developers.
install(TARGETS tesmora_ctp EXPORT TesmoraCTPTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)

# The public headers only: the interfaces, listeners, records, parameters and
# codes. ErrorRules.h and TextToInt.h declare helpers the library keeps hidden.
file(GLOB public_headers RELATIVE ${TESMORA_ROOT} ${TESMORA_ROOT}/TradeApi/*.h)
list(REMOVE_ITEM public_headers TradeApi/ErrorRules.h TradeApi/TextToInt.h)
install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/TradeApi COMPONENT development)

# find_package(TesmoraCTP 1.0) with the imported target Tesmora::ctp.
install(EXPORT TesmoraCTPTargets NAMESPACE Tesmora:: DESTINATION ${TESMORA_INSTALL_CMAKEDIR}
  COMPONENT development)
configure_package_config_file(cmake/TesmoraCTPConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/TesmoraCTPConfig.cmake
  INSTALL_DESTINATION ${TESMORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TesmoraCTPConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TesmoraCTPConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/TesmoraCTPConfigVersion.cmake
  DESTINATION ${TESMORA_INSTALL_CMAKEDIR} COMPONENT development)
# The pkg-config file names the prefix it is installed to, written at install
# time: a build configured for one prefix may be installed into another.
install(CODE "
  set(TESMORA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(PROJECT_VERSION ${PROJECT_VERSION})
  set(CMAKE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  configure_file(${TESMORA_ROOT}/cmake/tesmora-ctp.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pc/tesmora-ctp.pc @ONLY)
" COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pc/tesmora-ctp.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

install(TARGETS tesmora-gateway tesmora-simfront tesmora-sample-client tesmora-nats-tail
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# The stand-in CTP client libraries: in the private folder where
# libtesmora_ctp.so finds them (TESMORA_INSTALL_CTPDIR, named by its RUNPATH),
# and as an SDK-shaped folder that a build can be pointed at with
# -DTESMORA_CTP_SDK. A build against a broker's SDK installs neither: the
# broker's libraries go to the same private folder (scripts/package-sdk.sh
# packages them) or on the loader path.
if(NOT TESMORA_CTP_SDK)
  install(TARGETS thosttraderapi_se thostmduserapi_se LIBRARY DESTINATION ${TESMORA_INSTALL_CTPDIR}
    COMPONENT standin)
  install(FILES $<TARGET_FILE:thosttraderapi_se> $<TARGET_FILE:thostmduserapi_se>
    DESTINATION ${TESMORA_INSTALL_SDKDIR}/lib COMPONENT development)
  file(GLOB sdk_headers ${TESMORA_ROOT}/ctpapi/include/*.h)
  install(FILES ${sdk_headers} DESTINATION ${TESMORA_INSTALL_SDKDIR}/include COMPONENT development)
  install(FILES ${TESMORA_ROOT}/FTD/WireRecords.h DESTINATION ${TESMORA_INSTALL_SDKDIR}/include/FTD
    COMPONENT development)
endif()

install(FILES README.md docs/wire.md docs/nats.md docs/grafana-dashboard.json DESTINATION ${TESMORA_INSTALL_DOCDIR}
  COMPONENT development)

# The service, in the tools package only (a plain `cmake --install` into a
# prefix of your own leaves /etc and systemd alone): the template unit and,
# as a conffile, the README's example configuration.
file(READ ${TESMORA_ROOT}/README.md readme)
string(FIND "${readme}" "```toml\n" example_start)
string(SUBSTRING "${readme}" ${example_start} -1 example)
string(LENGTH "```toml\n" fence)
string(SUBSTRING "${example}" ${fence} -1 example)
string(FIND "${example}" "```" example_end)
string(SUBSTRING "${example}" 0 ${example_end} example)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/example.toml
  "# tesmora-gateway configuration: copy it to /etc/tesmora/<name>.toml (mode 0640, owner root,\n"
  "# group tesmora) and `systemctl enable --now tesmora-gateway@<name>`.\n\n${example}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESMORA_ROOT}/README.md)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/example.toml DESTINATION /etc/tesmora COMPONENT tools EXCLUDE_FROM_ALL)
install(FILES ${TESMORA_ROOT}/packaging/tesmora-gateway@.service DESTINATION lib/systemd/system COMPONENT tools
  EXCLUDE_FROM_ALL)

# Each package's copyright and changelog, as Debian wants them: packages only.
execute_process(COMMAND gzip -9n -c ${TESMORA_ROOT}/packaging/changelog
  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESMORA_ROOT}/packaging/changelog)
foreach(component_package runtime:libtesmora-ctp1 standin:libtesmora-ctp-standin development:libtesmora-ctp-dev
                          tools:tesmora-tools python3:python3-tesmora)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${TESMORA_ROOT}/packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION share/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
