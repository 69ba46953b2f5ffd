#pragma once
// The class factories of every class the engine stores in scene files. A
// program registers them once, after its render device exists and before it
// reads or writes a scene file; the entry does it when it creates the device.
// Registering them by name here, rather than from a static object in each
// class's file, keeps every class in a statically linked program that never
// names them itself.

// Registers each stored class under its stored class name; later calls do
// nothing.
void registerPersistentClasses();
