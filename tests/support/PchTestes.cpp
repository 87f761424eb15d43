// Makes the test executables' precompiled headers (tests/support/CMakeLists.txt).
int main()
{
    return 0;
}
