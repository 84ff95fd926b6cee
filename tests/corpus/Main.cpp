#include "corpus/Corpus.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <name> <directory>\n");
        return 2;
    }
    const qotest::CorpusGenerator* generator = qotest::CorpusGenerator::find(argv[1]);
    if (!generator) {
        // A fuzz target without seeds starts from an empty corpus.
        std::fprintf(stderr, "make_fuzz_corpus: no seeds for %s\n", argv[1]);
        return 0;
    }
    generator->run(argv[2]);
    return 0;
}
