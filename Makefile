# The two commands of the README: `make run` and `make test`. Everything else is a step of theirs.
# `make -j` is safe: deps, the only step that installs packages, comes before every other, and
# each preset builds in a directory of its own.
NATIVE := native asan tsan
WINDOWS := win32 win64
BUILDS := $(addprefix build-,$(NATIVE) $(WINDOWS))

.PHONY: run test dist deps hardening $(NATIVE) $(WINDOWS) $(BUILDS)

run: deps
	bash tools/run.sh

test: $(NATIVE) $(WINDOWS) hardening

deps:
	bash tools/install_deps.sh

$(BUILDS): build-%: deps
	cmake --preset $*
	cmake --build --preset $*

$(NATIVE): %: build-%
	ctest --preset $@

# The Windows tests run under Wine on a virtual X screen of their own, one for each word size.
$(WINDOWS): %: build-%
	bash tools/wine_session.sh -- ctest --preset $@

# The screen benchmark under Wine (prints figures, never fails on them); BEFORE=path/to/emberwisp.exe
# adds an older build's idle figures.
.PHONY: bench-wine
bench-wine: deps
	cmake --preset win32
	cmake --build --preset win32 --target emberwisp emberwisp_probe emberwisp_screen_bench emberwisp_idle_floor
	python3 tools/screen_bench.py $(if $(BEFORE),--before $(BEFORE))

hardening: build-win32 build-win64
	python3 tests/release/test_hardening.py --readme README.md \
	  build/win32/app/emberwisp.exe build/win64/app/emberwisp.exe

# Release zips of both executables with the README and the licence, in build/dist.
dist: deps
	bash tools/dist.sh
