# A broker's CTP SDK in place of the stand-in: -DTESMORA_CTP_SDK=DIR, where DIR
# holds the four API headers and the two client libraries, either flat or in
# include/ and lib/. The adapters then compile against DIR's headers and
# libtesmora_ctp.so links DIR's libraries; the stand-in is not built.
#
# Defines the targets the rest of the tree links, under the names the stand-in
# gives them: ctpapi_headers, thosttraderapi_se and thostmduserapi_se.

set(sdk "${TESMORA_CTP_SDK}")
set(sdk_headers ThostFtdcTraderApi.h ThostFtdcMdApi.h ThostFtdcUserApiStruct.h ThostFtdcUserApiDataType.h)
set(sdk_libraries thosttraderapi_se.so thostmduserapi_se.so)

foreach(candidate "${sdk}/include" "${sdk}")
  if(NOT TESMORA_CTP_SDK_INCLUDE_DIR AND EXISTS "${candidate}/ThostFtdcTraderApi.h")
    set(TESMORA_CTP_SDK_INCLUDE_DIR "${candidate}")
  endif()
endforeach()
foreach(candidate "${sdk}/lib" "${sdk}")
  if(NOT TESMORA_CTP_SDK_LIBRARY_DIR AND EXISTS "${candidate}/thosttraderapi_se.so")
    set(TESMORA_CTP_SDK_LIBRARY_DIR "${candidate}")
  endif()
endforeach()
foreach(header IN LISTS sdk_headers)
  if(NOT EXISTS "${TESMORA_CTP_SDK_INCLUDE_DIR}/${header}")
    message(FATAL_ERROR "TESMORA_CTP_SDK=${sdk}: no ${header} in it or in its include/")
  endif()
endforeach()
foreach(library IN LISTS sdk_libraries)
  if(NOT EXISTS "${TESMORA_CTP_SDK_LIBRARY_DIR}/${library}")
    message(FATAL_ERROR "TESMORA_CTP_SDK=${sdk}: no ${library} in it or in its lib/")
  endif()
endforeach()
message(STATUS "CTP SDK: headers in ${TESMORA_CTP_SDK_INCLUDE_DIR}, libraries in ${TESMORA_CTP_SDK_LIBRARY_DIR}")

add_library(ctpapi_headers INTERFACE)
target_include_directories(ctpapi_headers SYSTEM INTERFACE "${TESMORA_CTP_SDK_INCLUDE_DIR}")

# Linked by file name through the search path, so that the programs record the
# bare name whether or not the vendor's files carry a SONAME.
foreach(api thosttraderapi_se thostmduserapi_se)
  add_library(${api} INTERFACE)
  target_link_directories(${api} INTERFACE "${TESMORA_CTP_SDK_LIBRARY_DIR}")
  target_link_libraries(${api} INTERFACE "-l:${api}.so" ctpapi_headers)
endforeach()
list(APPEND CMAKE_BUILD_RPATH "${TESMORA_CTP_SDK_LIBRARY_DIR}")
