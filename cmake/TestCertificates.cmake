# SPDX-License-Identifier: GPL-3.0-or-later
# A private certificate authority for the simulator build, made once per build tree.
# The simulator serves a certificate it issued for *.market.test; the program trusts
# that authority for those names alone. Nothing here is ever used by the seller build.
find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
set(QUELBRIN_TESTCA_DIR "${CMAKE_BINARY_DIR}/testca")
if(NOT EXISTS "${QUELBRIN_TESTCA_DIR}/server.pem")
  file(MAKE_DIRECTORY "${QUELBRIN_TESTCA_DIR}")
  file(WRITE "${QUELBRIN_TESTCA_DIR}/server.ext"
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:market.test,DNS:*.market.test\n")
  set(_run WORKING_DIRECTORY "${QUELBRIN_TESTCA_DIR}" OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OPENSSL_EXECUTABLE} req -x509 -newkey rsa:2048 -nodes -days 3650
      -keyout ca.key -out ca.pem -subj "/CN=Quelbrin Simulator Test CA"
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" ${_run})
  execute_process(COMMAND ${OPENSSL_EXECUTABLE} req -newkey rsa:2048 -nodes
      -keyout server.key -out server.csr -subj "/CN=*.market.test" ${_run})
  execute_process(COMMAND ${OPENSSL_EXECUTABLE} x509 -req -in server.csr -CA ca.pem -CAkey ca.key
      -CAcreateserial -days 3650 -out server.pem -extfile server.ext ${_run})
endif()
# An impostor for the same names, signed by nobody we trust: tests show it is refused.
if(NOT EXISTS "${QUELBRIN_TESTCA_DIR}/impostor.pem")
  execute_process(COMMAND ${OPENSSL_EXECUTABLE} req -x509 -newkey rsa:2048 -nodes -days 3650
      -keyout impostor.key -out impostor.pem -subj "/CN=*.market.test"
      -addext "subjectAltName=DNS:market.test,DNS:*.market.test"
      WORKING_DIRECTORY "${QUELBRIN_TESTCA_DIR}" OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
file(READ "${QUELBRIN_TESTCA_DIR}/ca.pem" QUELBRIN_TESTCA_PEM)
file(READ "${QUELBRIN_TESTCA_DIR}/server.pem" QUELBRIN_TESTSERVER_PEM)
