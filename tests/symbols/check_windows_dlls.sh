#!/bin/sh
# Fails when a Windows program imports a DLL that is not part of Windows itself, such as the C++
# runtime or threads library of the cross compiler, which the program must carry built in.
#
#   check_windows_dlls.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1 program=$2
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "$program: no DLL imports found" >&2; exit 1; }
status=0
for dll in $dlls; do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | advapi32.dll | msvcrt.dll | ws2_32.dll | crypt32.dll | secur32.dll | bcrypt.dll | \
      user32.dll | shell32.dll | ole32.dll | userenv.dll | ntdll.dll | iphlpapi.dll | wldap32.dll | \
      normaliz.dll | api-ms-win-*.dll) ;;
    *) echo "$program needs $dll, which is not part of Windows" >&2; status=1 ;;
  esac
done
exit $status
