# The two commands of the README: `make run` and `make test`. Everything else is a step of theirs.
.PHONY: run test deps native asan tsan win64 win32

run: deps
	bash tools/run.sh

test: deps native asan tsan win64 win32

deps:
	bash tools/install_deps.sh

native asan tsan:
	cmake --preset $@
	cmake --build --preset $@
	ctest --preset $@

win64:
	cmake --preset $@
	cmake --build --preset $@

# The Windows tests run under Wine on a virtual X screen of their own.
win32:
	cmake --preset $@
	cmake --build --preset $@
	bash tools/wine_session.sh -- ctest --preset $@
