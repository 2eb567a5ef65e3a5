# The release engine for testing frameworks, which build an engine with
#
#   make EXE=<name or path> [CXX=<compiler>] [-j N]
#
# and then run "<name> bench". It installs what is missing and unpacks
# Fathom's sources (scripts/setup), builds the linux64 preset (profile-guided
# with gcc) and copies build/linux64/run/vardeno64 to EXE, vardeno64 by
# default, a path from this folder; its folder is made when missing. The copy
# needs nothing beside it for the bench. A compiler named with CXX (or CC
# for Fathom's C) builds in a folder of its own, build/make-<compiler>, with
# the preset's settings, so that it leaves the linux64 build alone.
#
#   make exe EXE=<name> [PROGRAM=<built engine>]   only the copy

EXE ?= vardeno64
PRESET := linux64

# make's own defaults for CXX and CC name no compiler the caller chose.
ifneq ($(filter command line environment%,$(origin CXX) $(origin CC)),)
COMPILER := $(notdir $(firstword $(if $(filter default,$(origin CXX)),$(CC),$(CXX))))
BUILD_DIR := build/make-$(COMPILER)
COMPILERS := $(strip $(if $(filter default,$(origin CXX)),,-DCMAKE_CXX_COMPILER=$(CXX)) \
                     $(if $(filter default,$(origin CC)),,-DCMAKE_C_COMPILER=$(CC)))
CONFIGURE := cmake --preset $(PRESET) -B $(BUILD_DIR) $(COMPILERS)
BUILD := cmake --build $(BUILD_DIR) --target vardeno64
else
BUILD_DIR := build/$(PRESET)
CONFIGURE := cmake --preset $(PRESET)
BUILD := cmake --build --preset $(PRESET) --target vardeno64
endif
PROGRAM ?= $(BUILD_DIR)/run/vardeno64

.PHONY: all build exe
all: exe

# Ninja knows what is up to date: it is asked every time.
build:
	bash scripts/setup
	$(CONFIGURE)
	$(BUILD)

# A program there already goes first: it may be running, and its mode would
# stay with a copy over it.
exe: $(if $(filter command line,$(origin PROGRAM)),,build)
	mkdir -p "$(dir $(EXE))"
	rm -f "$(EXE)"
	cp "$(PROGRAM)" "$(EXE)"
