# Test of `query --rxp`: the billing sample is verified and the shipped query
# set's "Called programs" prints the programs it calls as tab-separated
# values, header first (golden EXPECTED); a name the set does not hold and a
# set that is no XML fail with a message and exit code 2.
#   COMMAND  zvanalyze   SAMPLES  the sample folder   RXP  the shipped query set
#   EXPECTED the golden  WORK     a scratch folder (the outputs stay there)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLES}/ DESTINATION ${WORK})
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 --set IncludeDirectories=include,VAZ verify --jobs 1 --workspace ${workspace} BILLING.pli)
run(called 0 query --workspace ${workspace} --rxp ${RXP} --name "Called programs")
expect_golden("${called}" ${EXPECTED} ${WORK}/called.tsv "the called programs of the billing sample")

run(unknown 2 query --workspace ${workspace} --rxp ${RXP} --name "No such query")
expect("no message for an unknown query name:\n${unknown_err}" unknown_err MATCHES "no query named 'No such query'")
file(WRITE ${WORK}/broken.rxp.xml "<queries>\n  <query name='A'>\n</queries>\n")
run(broken 2 query --workspace ${workspace} --rxp ${WORK}/broken.rxp.xml)
expect("no XML error for a broken set:\n${broken_err}" broken_err MATCHES "in line 3, pos [0-9]+, filepos=")
