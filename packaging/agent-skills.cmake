# Writes each agent's skill folder from skill/agent-SKILL.md.in, one per row of packaging/agents.tsv
# but the shared folder vx, which has its own SKILL.md, with the host's plugin from
# skill/<channel>-plugin/ where there is one (OpenClaw's consent plugin):
#
#   cmake -DOUT=DIR -P packaging/agent-skills.cmake    writes DIR/<command>/SKILL.md and
#                                                      DIR/<command>/plugin/
#
# CMakeLists.txt includes it to write them into the build at configure time.

set(VX_AGENTS_TSV ${CMAKE_CURRENT_LIST_DIR}/agents.tsv)
set(VX_AGENT_SKILL_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../skill/agent-SKILL.md.in)
set(VX_SKILL_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../skill)

function(vx_write_agent_skills out)
  file(STRINGS ${VX_AGENTS_TSV} rows REGEX "^[^#]")
  foreach(row IN LISTS rows)
    # The template's placeholders: @COMMAND@, @CHANNEL@ and @AGENT@ (the host's name).
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 COMMAND)
    list(GET fields 1 CHANNEL)
    list(GET fields 2 AGENT)
    if(NOT "${COMMAND}" STREQUAL "vx")
      configure_file(${VX_AGENT_SKILL_TEMPLATE} ${out}/${COMMAND}/SKILL.md @ONLY)
      # configure_file, so that a configured build is configured again when a file changes.
      file(GLOB plugin_files RELATIVE ${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin ${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin/*)
      foreach(plugin_file IN LISTS plugin_files)
        configure_file(${VX_SKILL_SOURCE_DIR}/${CHANNEL}-plugin/${plugin_file} ${out}/${COMMAND}/plugin/${plugin_file} COPYONLY)
      endforeach()
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT OUT)
    message(FATAL_ERROR "usage: cmake -DOUT=DIR -P packaging/agent-skills.cmake")
  endif()
  vx_write_agent_skills(${OUT})
endif()
