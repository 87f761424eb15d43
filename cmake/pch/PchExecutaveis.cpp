// Makes the precompiled header of the program's executables (cmake/Ravendo.cmake).
int main()
{
    return 0;
}
