# start-up: an empty script.
