# Deployment values of the vendor's service, compiled into config/Deployment.h.
# They default to the local dev service; the environment may override host, base URL
# and session port at run time (see platform/ServiceConfig).
set(KAVREN_VERSION_TEXT "2.1.2" CACHE STRING "Program version text")
set(KAVREN_SERVICE_HOST "127.0.0.1" CACHE STRING "Host name of the service")
set(KAVREN_FALLBACK_ADDRESS "127.0.0.1" CACHE STRING "IPv4 address used when the host does not resolve")
set(KAVREN_DEV_HTTP_PORT "60080" CACHE STRING "HTTP port of the local dev service")
set(KAVREN_BASE_URL "http://127.0.0.1:${KAVREN_DEV_HTTP_PORT}/" CACHE STRING "Base URL of the service pages (ends with /)")
set(KAVREN_SESSION_PORT "60001" CACHE STRING "TCP port of the session endpoint")
set(KAVREN_SUPPORT_SITE "http://127.0.0.1:${KAVREN_DEV_HTTP_PORT}/" CACHE STRING "Home page of the support site")
set(KAVREN_SUPPORT_NUMBER "400012345" CACHE STRING "Support contact number (nine digits) shown in the settings page")

# Update packages run only with a valid Ed25519 signature by the vendor's key. The value is the
# public key (its 32 bytes as 64 hexadecimal digits); "auto" makes a key pair in the build folder
# (update-signing/private.pem, which the dev service signs its demo package with); "none" runs
# packages unchecked.
set(KAVREN_UPDATE_PUBLIC_KEY "auto" CACHE STRING
  "Ed25519 public key of update packages: 64 hex digits, auto (a key pair made at build) or none")
set(KAVREN_UPDATE_SIGNING_KEY "" CACHE INTERNAL "Private key the dev service signs its demo update with")
if(KAVREN_UPDATE_PUBLIC_KEY STREQUAL "auto")
  find_program(KAVREN_OPENSSL_TOOL openssl REQUIRED)
  set(key_dir ${CMAKE_BINARY_DIR}/update-signing)
  file(MAKE_DIRECTORY ${key_dir})
  if(NOT EXISTS ${key_dir}/private.pem)
    execute_process(COMMAND ${KAVREN_OPENSSL_TOOL} genpkey -algorithm ed25519 -out ${key_dir}/private.pem
      RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "could not make the update signing key")
    endif()
  endif()
  execute_process(COMMAND ${KAVREN_OPENSSL_TOOL} pkey -in ${key_dir}/private.pem -pubout -outform DER
    -out ${key_dir}/public.der RESULT_VARIABLE exported)
  if(NOT exported EQUAL 0)
    message(FATAL_ERROR "could not read the update signing key")
  endif()
  # The DER form ends with the 32 bytes of the key.
  file(READ ${key_dir}/public.der der HEX)
  string(LENGTH "${der}" der_length)
  math(EXPR key_start "${der_length} - 64")
  string(SUBSTRING "${der}" ${key_start} 64 KAVREN_UPDATE_KEY_HEX)
  set(KAVREN_UPDATE_SIGNING_KEY ${key_dir}/private.pem CACHE INTERNAL "")
elseif(KAVREN_UPDATE_PUBLIC_KEY STREQUAL "none")
  set(KAVREN_UPDATE_KEY_HEX "")
elseif(KAVREN_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  string(LENGTH "${KAVREN_UPDATE_PUBLIC_KEY}" key_length)
  if(NOT key_length EQUAL 64)
    message(FATAL_ERROR "KAVREN_UPDATE_PUBLIC_KEY: 64 hexadecimal digits, auto or none")
  endif()
  set(KAVREN_UPDATE_KEY_HEX ${KAVREN_UPDATE_PUBLIC_KEY})
else()
  message(FATAL_ERROR "KAVREN_UPDATE_PUBLIC_KEY: 64 hexadecimal digits, auto or none")
endif()

configure_file(${CMAKE_SOURCE_DIR}/config/Deployment.h.in ${CMAKE_BINARY_DIR}/generated/config/Deployment.h @ONLY)
