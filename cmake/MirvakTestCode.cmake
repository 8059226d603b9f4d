# How the test programs' own code is compiled. It is most of a cold build:
# some nine hundred files, each of which parses the same standard library,
# GoogleTest, JSON and Qt headers (nine tenths of what the compiler reads)
# before its own few hundred lines, and then optimises cases that run once.
#
# Precompiled headers: one per kind of test program (over the core alone,
# over QtCore, over QtWidgets), built once and reused by every program of
# that kind. GCC takes a precompiled header only into a compile with the
# same position independence and the same macros where the header reads
# them (-Winvalid-pch, an error under MIRVAK_WERROR, says when not), so a
# kind is the set of libraries whose flags its programs share. Only
# libraries' headers go in: they never change, so editing one of our
# headers still recompiles only the files that include it.
#
# Optimisation and debug information: -O1 with line tables only (-g1), in
# the build type that has both. Backtraces and the sanitizers' reports
# still name the test's file, function and line; the product code the
# tests link keeps the build's optimisation and full debug information
# (line tables only in the sanitizer build, CMakeLists.txt).
# Optimising a test's cases and writing their full debug information was
# most of what compiling them took, and their objects shrink to a sixth.
# Not -Og: GCC 12 then reports variables inside the standard library's
# inlined constructors (std::stop_source) as maybe used uninitialised.
# With a precompiled header GCC 12 forgets that its code came from system
# headers, and its flow checks (-Warray-bounds, -Wstringop-overflow,
# -Wstringop-overread, -Wmaybe-uninitialized) then report std::string's
# inlined copies out of bounds and std::optional's value as used
# uninitialised. These checks are off for the tests' own code: the same
# files compiled without the header are clean, and the sanitizer build
# still checks the tests' accesses.
#
# ccache caches a compile that uses a precompiled header only when told to
# be sloppy about macros the header defines and about __DATE__/__TIME__
# (our code uses neither in such a header); the test programs' compiles
# pass that on through their launcher, so that a second checkout's cold
# build is still mostly hits.

set(MIRVAK_TEST_PRECOMPILED_CORE
    <algorithm> <array> <atomic> <cerrno> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <ctime> <deque> <exception> <filesystem> <fstream> <functional> <future> <iterator>
    <limits> <map> <memory> <mutex> <optional> <random> <set> <span> <sstream> <stdexcept> <stop_token>
    <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>
    <fcntl.h> <sys/stat.h> <unistd.h>
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> <fmt/format.h> <unicode/calendar.h>)
set(MIRVAK_TEST_PRECOMPILED_QTCORE ${MIRVAK_TEST_PRECOMPILED_CORE}
    <QCoreApplication> <QDBusConnection> <QEventLoop> <QMetaObject> <QObject> <QPointer> <QString>
    <QStringList> <QTimer> <QUrl>)
# QtTest stays out: its headers read which Qt modules a program links.
set(MIRVAK_TEST_PRECOMPILED_WIDGETS ${MIRVAK_TEST_PRECOMPILED_QTCORE}
    <QAbstractButton> <QAction> <QApplication> <QCheckBox> <QComboBox> <QIcon> <QImage> <QKeySequence>
    <QLabel> <QLineEdit> <QListView> <QMenu> <QPainter> <QPlainTextEdit> <QPushButton> <QScrollArea>
    <QScrollBar> <QToolButton> <QVBoxLayout> <QWidget>)

# Whether <target> takes the compile flags of <library>: links it, directly
# or through the public links of what it links.
function(mirvak_compiles_with target library out)
    set(queue ${target})
    set(seen "")
    set(found FALSE)
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET "${current}")
            continue()
        endif()
        list(APPEND seen "${current}")
        if(current STREQUAL library)
            set(found TRUE)
            break()
        endif()
        get_target_property(links "${current}" INTERFACE_LINK_LIBRARIES)
        if(current STREQUAL target)
            get_target_property(links "${current}" LINK_LIBRARIES)
        endif()
        foreach(link IN LISTS links)
            # Private links of static libraries appear as $<LINK_ONLY:…>
            # and bring no compile flags.
            if(NOT link MATCHES "^\\$<")
                list(APPEND queue "${link}")
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The object library that builds the precompiled header of one kind of
# test program. It compiles one empty file, which nothing links.
function(mirvak_test_precompiled_headers name)
    cmake_parse_arguments(PCH "" "" "LIBRARIES;HEADERS" ${ARGN})
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled header of ${name} matters.\n")
    add_library(${name} OBJECT "${source}")
    target_link_libraries(${name} PRIVATE ${PCH_LIBRARIES})
    target_precompile_headers(${name} PRIVATE ${PCH_HEADERS})
    mirvak_warnings(${name})
    mirvak_test_flags(${name})
endfunction()

function(mirvak_test_flags target)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>" -Wno-array-bounds
        -Wno-stringop-overflow -Wno-stringop-overread -Wno-maybe-uninitialized)
    if(CCACHE_PROGRAM)
        set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND}" -E env "CCACHE_SLOPPINESS=pch_defines,time_macros" "${CCACHE_PROGRAM}")
    endif()
endfunction()

# mirvak_test_code(<target>)
# Compiles a test program's own files as described above, reusing the
# precompiled header of its kind.
function(mirvak_test_code target)
    mirvak_compiles_with(${target} MirvakAppTestSupport over_application)
    mirvak_compiles_with(${target} Qt6::Widgets over_widgets)
    if(NOT over_application)
        set(kind MirvakTestPrecompiledCore)
        set(libraries MirvakTestSupport)
        set(headers ${MIRVAK_TEST_PRECOMPILED_CORE})
    elseif(NOT over_widgets)
        set(kind MirvakTestPrecompiledQtCore)
        set(libraries MirvakAppTestSupport)
        set(headers ${MIRVAK_TEST_PRECOMPILED_QTCORE})
    else()
        set(kind MirvakTestPrecompiledWidgets)
        set(libraries MirvakAppTestSupport Qt6::Widgets)
        set(headers ${MIRVAK_TEST_PRECOMPILED_WIDGETS})
    endif()
    if(NOT TARGET ${kind})
        mirvak_test_precompiled_headers(${kind} LIBRARIES ${libraries} HEADERS ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${kind})
    mirvak_test_flags(${target})
endfunction()
