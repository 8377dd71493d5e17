# The content tests read the placeholder pack and its tables; the pack is
# made before them (wired in tools/content/CMakeLists.txt once every target
# exists).
