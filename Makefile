# Thin front over the CMake presets (see README.md).
.PHONY: build run test asan clean

build:
	cmake --preset release
	cmake --build --preset release

# Runs the program in build/demo/, whose donnee/ starts as a copy of the sample data.
run: build
	mkdir -p build/demo
	[ -d build/demo/donnee ] || cp -R exemple/donnee build/demo/donnee
	cd build/demo && ../panier

test: build
	ctest --preset release
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

clean:
	rm -rf build
