// Keeps the shared test support library non-empty.
namespace robolane_test_support {}
