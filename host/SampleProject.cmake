# Shared by the golden-test scripts: a fresh project folder WORK holding SOURCE
# (its name in `name`) and, when the source's folder has one, the default
# include directory VAZ with the members the source includes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${SOURCE} NAME)
file(COPY_FILE ${SOURCE} ${WORK}/${name})
get_filename_component(folder ${SOURCE} DIRECTORY)
if(EXISTS ${folder}/VAZ)
  file(COPY ${folder}/VAZ DESTINATION ${WORK})
endif()
