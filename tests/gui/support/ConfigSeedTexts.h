/*
 * Holds short configuration texts that steer a fuzzer towards the parser's and serializer's
 * features: templates, nested objects, links by path, arrays and includes. Some are wrong on
 * purpose, such as a template name that is not defined or a main file that includes itself.
 */
#pragma once

// GUI configuration fixtures as fuzz seeds: a main file, a NUL, then the text of "inc.cfg"
// that the main file may include (see fuzz/gui_config.cpp).

namespace qotest {

// Adjacent literals join into one seed and only a comma ends it, so a dropped comma merges two
// seeds. Numbers such as 300, 70000 and -9000000000 exceed 8, 16 and 32 bits.
inline constexpr const char* configSeedTexts[] = {
    "Seven = 7\nTemplates = { T = { Class = cTestRoot\n Int = 5\n Flag = 1 } }\n"
    "Obj = { Template = T\n Short = 70000\n Byte = 300\n Int = 0x10\n Text = \"two words\"\n Flag = true }\n",
    "Main = { Class = cTestRoot\n"
    "  Objects = [ { Class = cTestRoot\n Link = ::Objects:1 } { Class = cTestRoot\n Link = :::Other } ] }\n"
    "Other = { Class = cTestRoot\n Objects = [ Main:Objects:0 Main:Objects:1 Missing ] }\n",
    "Root = { Class = cTestRoot }\nLeaf = { Class = cTestLeaf\n LeafInt = 1 }\n"
    "A = { Class = cTestRoot\n Answers = [ Root Leaf { Class = cTestRoot } { Class = cTestLeaf } ] }\n"
    "B = { Class = cTestRoot\n Link = Leaf\n ManualLink = :B }\n",
    "Templates = { T = { Class = cTestRoot\n Link = { Class = cTestRoot\n Text = fromTemplate } } }\n"
    "WithTemplate = { Template = T\n Link:Text = own\n Numbers = [1 x 3]\n Words = [a \"b c\"] }\n",
    "C = 1\nIncludes = { a = inc.cfg\n b = main.cfg }\nM = { Class = cTestMiddle\n Link = Late\n Text = C }\n"
    "\0"
    "C = 2\nTemplates = { T = { Class = cTestMiddle } }\nI = { Template = T }\nLate = { Type = Kind }\n",
    "Kind = cTestLeaf\nBad = { Class = cTestAbstract }\nNone = { Int = 1 }\nX = { Template = Nope }\n"
    "Y = { Type = Kind\n Wide = w\n Object = o\n Reset = 1\n Big = -9000000000 }\n",
};

} // namespace qotest
