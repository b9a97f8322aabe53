# The subcommands as tools/sonderlith/subcommands.table declares them: the
# command's table of them (a header made here) and, for the man pages,
# SONDERLITH_SUBCOMMAND_PAGES as "name|one line" entries.
function(sonderlith_subcommands)
    set(sonderlith_table "${CMAKE_SOURCE_DIR}/tools/sonderlith/subcommands.table")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${sonderlith_table}")
    file(STRINGS "${sonderlith_table}" lines REGEX "^[a-z]")
    set(declarations "")
    set(entries "")
    set(SONDERLITH_SUBCOMMAND_PAGES "")
    foreach(line IN LISTS lines)
        string(REPLACE "|" ";" fields "${line}")
        list(LENGTH fields count)
        if(NOT count EQUAL 3)
            message(FATAL_ERROR "${sonderlith_table}: \"${line}\" is not NAME|ONE LINE|HELP")
        endif()
        list(GET fields 0 name)
        list(GET fields 1 oneLine)
        list(GET fields 2 summary)
        # host-check is added by addHostCheckCommand.
        string(REPLACE "-" ";" words "${name}")
        set(function "add")
        foreach(word IN LISTS words)
            string(SUBSTRING "${word}" 0 1 first)
            string(TOUPPER "${first}" first)
            string(SUBSTRING "${word}" 1 -1 rest)
            string(APPEND function "${first}${rest}")
        endforeach()
        string(APPEND function "Command")
        string(REPLACE "\\" "\\\\" summary "${summary}")
        string(REPLACE "\"" "\\\"" summary "${summary}")
        string(APPEND declarations "CommandRun ${function} (CLI::App* subcommand);\n")
        string(APPEND entries "    { \"${name}\", \"${summary}\", ${function} },\n")
        list(APPEND SONDERLITH_SUBCOMMAND_PAGES "${name}|${oneLine}")
    endforeach()
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/tools/sonderlith/SubcommandTable.h" CONTENT [=[
#pragma once
// Made from tools/sonderlith/subcommands.table at configure time: edit that.

#include "tools/sonderlith/CommandOptions.h"

// Each declares its options on the subcommand made for it and returns what runs it.
@declarations@
struct SubcommandEntry
{
    const char* name;
    const char* summary; // what --help says of it
    CommandRun (*add) (CLI::App* subcommand);
};

inline constexpr SubcommandEntry subcommandTable[] = {
@entries@};
]=] @ONLY)
    set(SONDERLITH_SUBCOMMAND_PAGES "${SONDERLITH_SUBCOMMAND_PAGES}" PARENT_SCOPE)
endfunction()
sonderlith_subcommands()
