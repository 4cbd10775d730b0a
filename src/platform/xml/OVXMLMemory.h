#pragma once

// Frees what libxml2 handed out (a string it made, a node's content). libxml2 keeps its free
// function in a variable, and the app reaches libxml2 through its functions only (it is loaded on
// the first call, docs/ondemand.md): this asks the library for that function once.
namespace OVXMLMemory {
void release(void *memory);
}
