# The launcher and the search provider's activation file, written from
# their templates for one executable path: at configure time for the build
# (scripts/run and the tests register it) and at install time for the
# installed program.

# mirvak_desktop_entry(<template> <output> <executable>)
function(mirvak_desktop_entry template output executable)
    # A plain path stands as it is (xdg-open's generic mode does not read
    # quoted commands); any other is quoted as the desktop entry format
    # says: in double quotes, with \, ", ` and $ escaped, and each
    # backslash doubled once more for the string value.
    if(executable MATCHES "^[A-Za-z0-9/._+-]+$")
        set(MIRVAK_DESKTOP_EXEC "${executable}")
    else()
        string(REPLACE "\\" "\\\\\\\\" quoted "${executable}")
        string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
        string(REPLACE "`" "\\\\`" quoted "${quoted}")
        string(REPLACE "$" "\\\\$" quoted "${quoted}")
        set(MIRVAK_DESKTOP_EXEC "\"${quoted}\"")
    endif()
    configure_file("${template}" "${output}" @ONLY)
endfunction()

# mirvak_search_provider_service(<template> <output> <executable>)
function(mirvak_search_provider_service template output executable)
    if(executable MATCHES "^[A-Za-z0-9/._+-]+$")
        set(MIRVAK_SERVICE_EXEC "${executable}")
    else()
        # The bus splits Exec like a shell: one single-quoted word, each
        # single quote closed, escaped and reopened.
        string(REPLACE "'" "'\\''" quoted "${executable}")
        set(MIRVAK_SERVICE_EXEC "'${quoted}'")
    endif()
    configure_file("${template}" "${output}" @ONLY)
endfunction()
