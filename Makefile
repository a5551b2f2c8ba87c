# The two commands of the README: `make run` and `make test`. Everything else is a step of theirs.
# `make -j` is safe: deps, the only step that installs packages, comes before every other, and
# each preset builds in a directory of its own.
NATIVE := native asan tsan
WINDOWS := win32 win64
BUILDS := $(addprefix build-,$(NATIVE) $(WINDOWS))

# The cores this make may use; nproc counts only those that taskset leaves it.
CORES := $(shell nproc)
# Wine tests run side by side in each Windows preset, each end-to-end group in a Wine session of
# its own: a busy session keeps about three cores at work (the program, the Wine server, Xvfb),
# and both presets run at once, so each gets a session for every six cores. More crowd the
# machine: a frame's write-back then waits long enough after its look for another window's paint
# to land in between, and the end-to-end checks of the screen see it.
WINE_JOBS := $(shell n=$$(( $(CORES) / 6 )); echo $$(( n > 0 ? n : 1 )))

.PHONY: help run test build clean docs dist deps hardening $(NATIVE) $(WINDOWS) $(BUILDS)

# A build inside a make run with -j takes its compilers from that make's pool (the recipe passes
# it on with +); one outside takes every core.
PARALLEL = $(if $(findstring jobserver,$(MAKEFLAGS)),,CMAKE_BUILD_PARALLEL_LEVEL=$(CORES))

# A bare `make` only lists the targets: every other target installs Debian packages first.
help:
	@echo "make run         the program under Wine (with an X display), or a recording of it"
	@echo "                 into build/run/ (without one)"
	@echo "make test        builds every preset and runs every test, side by side: native,"
	@echo "                 sanitizers, Windows 32- and 64-bit under Wine, the release check and zips"
	@echo "make build       builds every preset, runs no test"
	@echo "make docs        records the program and refreshes the pictures in docs/"
	@echo "make bench-wine  the screen benchmark under Wine (prints figures; about seven minutes)"
	@echo "make dist        release zips of both executables in build/dist/ (under a minute)"
	@echo "make clean       removes build/"
	@echo ""
	@echo "run, test, build, docs, bench-wine and dist first install the Debian packages they need"
	@echo "(tools/install_deps.sh, with sudo when not root); that adds the i386 architecture for"
	@echo "32-bit Wine."

run: deps
	+@$(PARALLEL) bash tools/run.sh

build: $(BUILDS)

clean:
	rm -rf build

# The README's pictures, from a new recording on a virtual screen (whether or not there is a
# display).
DOC_PICTURES := emberwisp.gif closeup.png menu.png
docs: deps
	+@$(PARALLEL) env -u DISPLAY bash tools/run.sh
	cp $(addprefix build/run/,$(DOC_PICTURES)) docs/

# Every step of the test runs beside the others: each preset builds and tests in a directory of
# its own, and each Wine session has an X screen of its own. All builds share this make's one
# pool of jobs, as many as there are cores (no preset sets its own). Each step keeps its output in
# build/test-steps/STEP.log and says when it starts, how far it has come every 30 s, each test that
# fails, and its time and counts when it ends (tools/test_step.py). The run goes on past a failed
# step; its last line counts every test of it (make adds its own line when the run failed).
STEP = python3 tools/test_step.py run
test: deps
	@rm -rf build/test-steps
	+@started=$$(date +%s); \
	$(MAKE) --no-print-directory -k -j$(CORES) IN_TEST=1 $(NATIVE) $(WINDOWS) hardening dist format; \
	status=$$?; \
	took=$$(( $$(date +%s) - started )); \
	echo "make test took $$(( took / 60 )) min $$(( took % 60 )) s"; \
	python3 tools/test_step.py summary --status $$status

deps:
	@bash tools/install_deps.sh

$(BUILDS): build-%: deps
	+@$(PARALLEL) $(STEP) build-$* -- sh -c 'cmake --preset $* && cmake --build --preset $*'

$(NATIVE): %: build-%
	@$(STEP) $@ -- ctest --preset $@

# The Windows tests run under Wine on a virtual X screen of their own, one for each word size.
$(WINDOWS): %: build-%
	@$(STEP) $@ -- bash tools/wine_session.sh -- ctest --preset $@ -j $(WINE_JOBS)

# The screen benchmark under Wine (prints figures, never fails on them);
# BEFORE=path/to/emberwisp.exe adds an older build's idle figures. The build says only how far it
# has come; its output goes to build/test-steps/bench-build.log, its end printed when it fails.
.PHONY: bench-wine
bench-wine: deps
	+@$(PARALLEL) $(STEP) bench-build -- sh -c 'cmake --preset win32 && cmake --build --preset win32 \
	  --target emberwisp emberwisp_probe emberwisp_screen_bench emberwisp_idle_floor'
	@python3 tools/screen_bench.py $(if $(BEFORE),--before $(BEFORE))

# Every C++ file as clang-format 14 writes it after .clang-format and every Python file as black
# does (pyproject.toml), the shell scripts through shellcheck, the docs, CMake files and scripts
# within 100 columns, and the workflows valid (action-validator, offline);
# `bash tools/check_format.sh --apply` formats the C++ and the Python.
.PHONY: format
format: deps
	@$(STEP) $@ -- bash tools/check_format.sh

hardening: build-win32 build-win64
	@$(STEP) $@ -- python3 tests/release/test_hardening.py --readme README.md \
	  build/win32/app/emberwisp.exe build/win64/app/emberwisp.exe

# Release zips of both executables with the users' README (docs/README.txt) and the licence, in
# build/dist; `make test` makes them too, for the check of what they hold.
dist: deps
	+@$(PARALLEL) $(if $(IN_TEST),$(STEP) dist --) bash tools/dist.sh
