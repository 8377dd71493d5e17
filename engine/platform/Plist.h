// XML property lists (the Apple plist DTD form).
//
// Reading: dictionaries and arrays become engine Dictionary / Array; every
// scalar becomes an engine String holding its text: <string> as is,
// <integer>, <real> and <date> as their text, <data> as its base64 text
// without blanks, <true/> as "1" and <false/> as "0".
// Malformed input gives null (never a crash).
//
// Writing: String -> <string>, Integer -> <integer>, Float/Double -> <real>,
// Bool -> <true/>/<false/>, Array -> <array>, Dictionary -> <dict> (integer
// keys are written as their decimal text). Other objects are skipped.
// Characters XML cannot carry (control characters other than tab, line feed
// and carriage return) are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class Ref;
class Array;
class Dictionary;

namespace plist {

// Results are autoreleased (null on failure). The file name is resolved
// through FileUtils.
Dictionary* readDictionary(const std::string& path);
Array* readArray(const std::string& path);

Dictionary* parseDictionary(const char* data, std::size_t size);
Dictionary* parseDictionary(const std::vector<unsigned char>& bytes);
Dictionary* parseDictionary(const std::string& text);
Array* parseArray(const char* data, std::size_t size);
// Any top-level value (autoreleased), or null.
Ref* parseValue(const char* data, std::size_t size);

// Serialises to plist XML text.
std::string serialize(const Ref* root);
// Writes the plist to the path (relative paths go under the writable
// folder) through a temporary file and a rename. False on failure.
bool writeDictionary(const Dictionary* dict, const std::string& path);
bool writeArray(const Array* array, const std::string& path);

}  // namespace plist
}  // namespace engine
