# Run by CPack on its staging folder before it makes the package: strips the programs as dh_strip
# does, of their symbols and of the compiler's .comment and .note sections.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_HALCYON_STRIP}" --remove-section=.comment --remove-section=.note
                            "${program}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
