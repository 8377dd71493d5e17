// The game program. (Filled in by the start-up code.)
int main() { return 0; }
