# Installs the systemd user unit of halcyon-cli; run by "cmake --install", with
# CMAKE_INSTALL_PREFIX as given there. Of the folders that systemd looks in for user units
# (systemd.unit(5)), those of a prefix are lib/systemd/user below /usr and /usr/local, and
# share/systemd/user below the user's ~/.local ($XDG_DATA_HOME/systemd/user). Another prefix keeps
# the unit in its own lib/systemd/user, and says so.
# In: halcyon_unit_template, halcyon_bindir, halcyon_datadir (relative to the prefix or absolute).

set(prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH prefix NORMALIZE)
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
set(bindir "${halcyon_bindir}")
set(datadir "${halcyon_datadir}")
cmake_path(ABSOLUTE_PATH bindir BASE_DIRECTORY "${prefix}" NORMALIZE)
cmake_path(ABSOLUTE_PATH datadir BASE_DIRECTORY "${prefix}" NORMALIZE)

set(user_data "$ENV{XDG_DATA_HOME}")
if(user_data STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "")
    set(user_data "$ENV{HOME}/.local/share")
endif()
if(NOT user_data STREQUAL "")
    cmake_path(NORMAL_PATH user_data)
    string(REGEX REPLACE "(.)/+$" "\\1" user_data "${user_data}")
endif()

if(NOT user_data STREQUAL "" AND datadir STREQUAL user_data)
    set(unit_folder "${datadir}/systemd/user")
else()
    set(unit_folder "${prefix}/lib/systemd/user")
    if(NOT prefix MATCHES "^/usr(/local)?$")
        message(STATUS "systemd does not look for user units in ${unit_folder}; "
                       "\"systemctl --user link ${unit_folder}/halcyon-cli@.service\" makes it known")
    endif()
endif()

# Where this installation puts halcyon-cli, as ExecStart takes it: "%" starts a specifier, and a
# path with blanks, quotes or backslashes is quoted.
set(HALCYON_CLI "${bindir}/halcyon-cli")
string(REPLACE "%" "%%" HALCYON_CLI "${HALCYON_CLI}")
if(HALCYON_CLI MATCHES "[ \t\"'\\\\]")
    string(REPLACE "\\" "\\\\" HALCYON_CLI "${HALCYON_CLI}")
    string(REPLACE "\"" "\\\"" HALCYON_CLI "${HALCYON_CLI}")
    set(HALCYON_CLI "\"${HALCYON_CLI}\"")
endif()

file(READ "${halcyon_unit_template}" unit)
string(CONFIGURE "${unit}" unit @ONLY)
set(unit_file "$ENV{DESTDIR}${unit_folder}/halcyon-cli@.service")
message(STATUS "Installing: ${unit_file}")
file(WRITE "${unit_file}" "${unit}")
file(CHMOD "${unit_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit_file}")
