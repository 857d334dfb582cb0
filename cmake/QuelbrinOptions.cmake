# SPDX-License-Identifier: GPL-3.0-or-later
# One place for the language level, warnings and strict Qt defines; every target links it.
add_library(quelbrin_options INTERFACE)
target_compile_features(quelbrin_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(quelbrin_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  $<$<BOOL:${QUELBRIN_WERROR}>:-Werror>)
target_compile_definitions(quelbrin_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

set(QUELBRIN_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(QUELBRIN_SANITIZE)
  target_compile_options(quelbrin_options INTERFACE -fsanitize=${QUELBRIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(quelbrin_options INTERFACE -fsanitize=${QUELBRIN_SANITIZE})
endif()
