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

# The screen benchmark under Wine (prints figures, never fails on them); BEFORE=path/to/emberwisp.exe
# adds an older build's idle figures.
.PHONY: bench-wine
bench-wine:
	cmake --preset win32
	cmake --build --preset win32 --target emberwisp emberwisp_probe emberwisp_screen_bench emberwisp_idle_floor
	python3 tools/screen_bench.py $(if $(BEFORE),--before $(BEFORE))
