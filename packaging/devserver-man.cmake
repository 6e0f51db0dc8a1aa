# Writes vx-devserver's manual page from its --help text, so the page lists the flags the
# program takes. Run with cmake -P and the variables DEVSERVER (the program), DATE, VERSION, OUT,
# and EMULATOR, empty unless a cross build runs the program through one.
#
# --help prints a usage line, a one-line description, and one "  --flag ARG   text" line per flag.

execute_process(COMMAND ${EMULATOR} ${DEVSERVER} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DEVSERVER} --help failed: ${status}")
endif()

# Roff text: a backslash and a hyphen-minus are escaped, so flags copy from the page as typed.
function(roff_escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Line by line without CMake lists, whose ";" and "[" rules would cut the help text apart.
set(description "")
set(flags "")
set(rest "${help}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  if(line MATCHES "^  (--[^ ]+( [A-Z:]+)?)  +(.*)$")
    roff_escape(flag "${CMAKE_MATCH_1}")
    roff_escape(text "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "^(\\\\-\\\\-[^ ]+)" "\\\\fB\\1\\\\fR" flag "${flag}")
    string(APPEND flags ".TP\n${flag}\n${text}\n")
  elseif(NOT line MATCHES "^(usage:|flags:|$)" AND description STREQUAL "")
    roff_escape(description "${line}")
  endif()
endwhile()
if(description STREQUAL "" OR flags STREQUAL "")
  message(FATAL_ERROR "unexpected --help text from ${DEVSERVER}:\n${help}")
endif()

file(WRITE ${OUT} ".TH \"VX\\-DEVSERVER\" 1 \"${DATE}\" \"vx ${VERSION}\" \"User Commands\"
.ad l
.nh
.SH NAME
vx\\-devserver \\- a local stand\\-in for the vx tools service
.SH SYNOPSIS
\\fBvx\\-devserver\\fR [flags]
.SH DESCRIPTION
${description}
It serves the tools API on loopback by default, so vx can be tried and tested without the real
service. The first line on standard output is \\fBlistening on http://HOST:PORT\\fR; one line per
request goes to standard error. SIGINT or SIGTERM stops it with status 0; a bad command line or
configuration ends it with status 2.
.SH OPTIONS
${flags}.SH CONFIGURATION FILE
The file given to \\fB\\-\\-config\\fR is one JSON object with two lists:
.PP
.nf
{
  \\(dqusers\\(dq: [
    {\\(dqname\\(dq: \\(dqalice\\(dq, \\(dqapp_tokens\\(dq: [\\(dqalice\\-token\\(dq], \\(dqgateway_keys\\(dq: [\\(dqnv\\-alice\\-key\\(dq]},
    {\\(dqname\\(dq: \\(dqbob\\(dq, \\(dqapp_tokens\\(dq: [\\(dqbob\\-token\\(dq]}
  ],
  \\(dqspaces\\(dq: [
    {\\(dqname\\(dq: \\(dqteam\\(dq, \\(dqowner\\(dq: \\(dqalice\\(dq,
     \\(dqmembers\\(dq: [{\\(dquser\\(dq: \\(dqbob\\(dq, \\(dqrole\\(dq: \\(dqmember\\(dq}]},
    {\\(dqname\\(dq: \\(dqhandbook\\(dq, \\(dqowner\\(dq: \\(dqalice\\(dq, \\(dqpublic\\(dq: true}
  ]
}
.fi
.PP
A user's name is also the user code the session check answers. Gateway keys start with
\\fBnv\\-\\fR and are accepted only in the Nuvo\\-Token header; app tokens must not, and are
accepted only in the Apptoken header. Every token is unique. Member roles are \\fBadmin\\fR,
\\fBmember\\fR or \\fBworker\\fR; owners and members must be declared users. Every user also has a
personal space \\fBnuvo\\-\\fIname\\fR, and a \\fBpublic\\fR space is reachable by every user.
.PP
Without \\fB\\-\\-config\\fR there is one user, \\fB\\-\\-user\\fR, who owns every space: any valid
space name is accepted and its folder is made on first use. With it, only the declared spaces
and each user's personal space exist; \\fB\\-\\-app\\-token\\fR and \\fB\\-\\-gateway\\-key\\fR
then add tokens to \\fB\\-\\-user\\fR.
.SH SEE ALSO
vx(1)
")
