# Run after the toolkit's helper has written the LV2 description, to finish
# what it leaves out or states against the LV2 vocabularies (lv2_validate
# names each):
# - it groups the sidechain's ports but does not mark them, so hosts would
#   take them for more main inputs: every port of the group named
#   "Sidechain" gets lv2:isSideChain and the group is the main input's
#   sidechain;
# - the plug-in has a maintainer and a release, which belong to a project;
# - lv2:enumeration is a port property, and our parameters are no ports
#   (their scale points still name the choices);
# - the UI lists a feature (no user resize) as extension data and the
#   options interface, which is extension data, as a feature;
# - the default preset's state uses a property nothing defines.
# Usage: cmake -DBUNDLE=path/to/Sonderlith.lv2 -P FinishLv2Description.cmake
file(READ "${BUNDLE}/dsp.ttl" ttl)
if(NOT ttl MATCHES "lv2:isSideChain")
    string(REGEX MATCH "plug:([a-z_0-9]+)\n\ta pg:InputGroup ;\n\tlv2:name \"Sidechain\" ;" group_block "${ttl}")
    if(NOT group_block)
        message(FATAL_ERROR "${BUNDLE}/dsp.ttl: no input group named Sidechain")
    endif()
    set(group "${CMAKE_MATCH_1}")
    string(REPLACE "pg:group plug:${group} ;" "pg:group plug:${group} ;\n\t\tlv2:portProperty lv2:isSideChain ;" ttl "${ttl}")
    string(REPLACE "${group_block}" "${group_block}\n\tpg:sideChainOf plug:input_group_1 ;" ttl "${ttl}")
endif()
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin, doap:Project ;" ttl "${ttl}")
string(REPLACE "\tlv2:portProperty lv2:enumeration ;\n" "" ttl "${ttl}")
file(WRITE "${BUNDLE}/dsp.ttl" "${ttl}")

file(READ "${BUNDLE}/ui.ttl" ttl)
string(REPLACE "\t\tui:noUserResize ,\n" "" ttl "${ttl}")
string(REPLACE "lv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n" "lv2:optionalFeature\n\t\tui:resize ,\n" ttl "${ttl}")
file(WRITE "${BUNDLE}/ui.ttl" "${ttl}")

# The rdf: prefix as the toolkit declares it in the plug-in's description.
file(READ "${BUNDLE}/dsp.ttl" description)
string(REGEX MATCH "@prefix rdf: +<[^>]+> \\." rdf_prefix "${description}")
file(READ "${BUNDLE}/manifest.ttl" ttl)
string(REGEX MATCH "state:state \\[ <([^>]+)> " state "${ttl}")
set(property "${CMAKE_MATCH_1}")
if(state AND rdf_prefix AND NOT ttl MATCHES "a rdf:Property")
    string(REPLACE "@prefix rdfs:" "${rdf_prefix}\n@prefix rdfs:" ttl "${ttl}")
    string(APPEND ttl "\n<${property}>\n\ta rdf:Property ;\n\trdfs:label \"Program\" .\n")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${ttl}")
