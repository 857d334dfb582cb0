# SPDX-License-Identifier: GPL-3.0-or-later
# Runs PROGRAM with ARGUMENTS and no display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) and
# checks its exit status against STATUS and its output against the regular expressions STDOUT and
# STDERR.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    "${PROGRAM}" ${ARGUMENTS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
set(failed "")
if(NOT status STREQUAL STATUS)
  string(APPEND failed "exit status ${status}, expected ${STATUS}\n")
endif()
if(NOT out MATCHES "${STDOUT}")
  string(APPEND failed "standard output does not match ${STDOUT}\n")
endif()
if(NOT err MATCHES "${STDERR}")
  string(APPEND failed "standard error does not match ${STDERR}\n")
endif()
if(failed)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS}:\n${failed}--- standard output:\n${out}--- standard error:\n${err}")
endif()
message(STATUS "${PROGRAM} ${ARGUMENTS}: status ${status}, output as expected")
