// Makes the precompiled header of the program's libraries (cmake/Ravendo.cmake).
