# Writes the registry store "hvregistry.reg" that tells the editor and the host plug-in where
# the installation lives. Used at configure time for the build tree and at install time.
#   hv_write_registry(FILE path EXECUTABLE path INSTALL_PATH path)
function(hv_registry_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(hv_write_registry)
  cmake_parse_arguments(R "" "FILE;EXECUTABLE;INSTALL_PATH" "" ${ARGN})
  get_filename_component(folder "${R_EXECUTABLE}" DIRECTORY)
  hv_registry_string(executable "${R_EXECUTABLE}")
  hv_registry_string(path "${folder}")
  hv_registry_string(install "${R_INSTALL_PATH}")
  file(WRITE "${R_FILE}"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hvglinteffects_x64.exe]\n"
    "@=${executable}\n"
    "\"Path\"=${path}\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Halvane Labs\\Halvane Glint Effects\\InstallPath]\n"
    "@=${install}\n")
endfunction()
