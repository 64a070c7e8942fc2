# Thin front over the CMake presets (see README.md).
.PHONY: build programme run test asan lint fuzz bench clean

# No "Entering directory" lines from the builds' own makes.
MAKEFLAGS += --no-print-directory
# Configures preset $(1) quietly: only warnings and errors are shown.
configurer = cmake --preset $(1) --log-level=WARNING >/dev/null

# The program and both test programs (needs GoogleTest), Release, in build/.
build:
	@$(call configurer,release)
	@cmake --build --preset release

# The program alone, Release, in build/programme/: CMake and g++ are all it needs.
programme:
	@$(call configurer,programme)
	@cmake --build --preset programme

# Runs the program in build/demo/, whose donnee/ starts as a copy of the sample data. Leaving
# with Ctrl-D (end of input, status 1) or Ctrl-C is how a demo ends, not a failure: on a
# terminal the program runs as a job of its own (bash -i), so Ctrl-C reaches it and not make.
run: programme
	@mkdir -p build/demo
	@[ -d build/demo/donnee ] || cp -R exemple/donnee build/demo/donnee
	@cd build/demo && if [ -t 0 ] && command -v bash >/dev/null; then \
		HISTFILE= bash --norc --noprofile -i -c '../programme/panier'; \
	else ../programme/panier; fi; statut=$$?; [ $$statut -le 1 ] || [ $$statut -eq 130 ]

test: build
	@ctest --preset release
	@$(call configurer,asan)
	@cmake --build --preset asan
	@ctest --preset asan

# clang-tidy (.clang-tidy) and cppcheck over the program, the test support code and the fuzz
# targets, with the flags of build/compile_commands.json; any finding fails. The manual page
# must render without a warning, and the code must follow .clang-format.
LINT_SOURCES := src/main.cpp $(wildcard src/app/*/*.cpp tests/support/*.cpp fuzz/*.cpp)
# Every C++ file follows .clang-format.
FORMAT_SOURCES := src/main.cpp $(wildcard src/app/*/*.h src/app/*/*.cpp tests/*/*.h \
	tests/*/*.cpp fuzz/*.h fuzz/*.cpp)
CPPCHECK := cppcheck --enable=warning,performance,portability --error-exitcode=1 \
	--inline-suppr --quiet
lint: build
	@command -v clang-tidy >/dev/null && command -v cppcheck >/dev/null && command -v clang-format >/dev/null || \
		{ echo "make lint needs clang-tidy, cppcheck and clang-format" >&2; exit 1; }
	printf '%s\n' $(LINT_SOURCES) | xargs -P "$$(nproc)" -n 1 clang-tidy -p build --quiet 2>/dev/null
	$(CPPCHECK) --project=build/compile_commands.json --file-filter='src/*' \
		--file-filter='tests/support/*'
	$(CPPCHECK) --std=c++20 -Isrc/app fuzz
	! command -v man >/dev/null || [ -z "$$(man --warnings -l man/panier.1 2>&1 >/dev/null)" ]
	clang-format --dry-run -Werror $(FORMAT_SOURCES)

# libFuzzer targets built with clang in build/fuzz/, each run for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

# Timings of scripted sessions of build/programme/panier (not part of make test).
bench: programme
	@PANIER=build/programme/panier bash bench/run.sh

clean:
	rm -rf build
