/*
 * Issues a small set of X.509 certificates on first use and writes them as PEM files for the TLS
 * tests. Each certificate gets a fresh key and is signed by that key or by an authority issued
 * before it. The OpenSSL objects are released once the files are written, and the folder is
 * removed when the program's static objects are destroyed.
 */
#include "netserver/TestCertificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace qotest {

namespace {

// Owns both OpenSSL objects and frees them, null included. Copying one would free them twice, so
// it is passed by reference.
struct Issued {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    ~Issued() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("TestCertificates: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int id, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context supplies the subject certificate, whose public key the "hash" key identifier is
    // computed from.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for the subject name, signed by the issuer (itself when null); days from now.
void issue(Issued& out, const char* commonName, const char* altNames, bool authority, const Issued* issuer,
           long fromDays, long toDays, long serial) {
    out.key = EVP_EC_gen("P-256");
    check(out.key != nullptr, "key");
    out.certificate = X509_new();
    // Versions count from zero, so 2 is X.509 v3, the version that allows extensions.
    X509_set_version(out.certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.certificate), serial);
    // Offsets are in seconds from now: a fromDays of -1 gives -86400, so the certificate is
    // already valid when the test uses it.
    X509_gmtime_adj(X509_getm_notBefore(out.certificate), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(out.certificate), toDays * 86400);
    X509_set_pubkey(out.certificate, out.key);
    X509_NAME* name = X509_get_subject_name(out.certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // Without an issuer the certificate is its own. Its subject name must be set by now, as it is
    // copied as the issuer name.
    X509* issuerCertificate = issuer ? issuer->certificate : out.certificate;
    X509_set_issuer_name(out.certificate, X509_get_subject_name(issuerCertificate));
    if (authority) {
        addExtension(out.certificate, issuerCertificate, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(out.certificate, issuerCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(out.certificate, issuerCertificate, NID_basic_constraints, "CA:FALSE");
        addExtension(out.certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
    }
    addExtension(out.certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (altNames)
        addExtension(out.certificate, issuerCertificate, NID_subject_alt_name, altNames);
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    check(X509_sign(out.certificate, issuer ? issuer->key : out.key, EVP_sha256()) > 0, "signing");
}

void writeCertificate(const std::string& path, X509* certificate) {
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "certificate file");
    PEM_write_X509(file, certificate);
    std::fclose(file);
}

CertificateFiles writePair(const std::string& folder, const char* name, const Issued& issued) {
    CertificateFiles files{folder + "/" + name + ".pem", folder + "/" + name + "-key.pem"};
    writeCertificate(files.certificate, issued.certificate);
    FILE* file = std::fopen(files.key.c_str(), "w");
    check(file != nullptr, "key file");
    // No cipher and no passphrase: the key is written unencrypted, so it loads without a prompt.
    PEM_write_PrivateKey(file, issued.key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    return files;
}

struct Holder {
    TestCertificates certificates;
    ~Holder() {
        std::error_code ignored;
        // The folder name is still empty if setup failed before reaching it.
        if (!certificates.folder.empty())
            std::filesystem::remove_all(certificates.folder, ignored);
    }
};

} // namespace

const TestCertificates& TestCertificates::get() {
    static Holder holder;
    // Initialising a static runs the lambda once, even with several threads calling; if it throws,
    // the next call tries again.
    static const bool made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qo-certificates-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
        check(mkdtemp(pattern.data()) != nullptr, "folder");
        TestCertificates& c = holder.certificates;
        c.folder = pattern;
        const char* names = "DNS:localhost,IP:127.0.0.1,IP:::1";
        Issued authority, second, good, wrongHost, expired, selfSigned, foreign;
        issue(authority, "Loopback Test Authority", nullptr, true, nullptr, -1, 30, 1);
        issue(second, "Unknown Test Authority", nullptr, true, nullptr, -1, 30, 2);
        issue(good, "localhost", names, false, &authority, -1, 30, 3);
        issue(wrongHost, "elsewhere.invalid", "DNS:elsewhere.invalid", false, &authority, -1, 30, 4);
        // Valid from three days ago until yesterday, so only the dates are wrong.
        issue(expired, "localhost", names, false, &authority, -3, -1, 5);
        issue(selfSigned, "localhost", names, false, nullptr, -1, 30, 6);
        // Right names and dates, but signed by the second authority, whose certificate is not
        // written to a file.
        issue(foreign, "localhost", names, false, &second, -1, 30, 7);
        c.authority = c.folder + "/authority.pem";
        writeCertificate(c.authority, authority.certificate);
        c.good = writePair(c.folder, "good", good);
        c.wrongHost = writePair(c.folder, "wrong-host", wrongHost);
        c.expired = writePair(c.folder, "expired", expired);
        c.selfSigned = writePair(c.folder, "self-signed", selfSigned);
        c.otherAuthority = writePair(c.folder, "other-authority", foreign);
        return true;
    }();
    (void)made;
    return holder.certificates;
}

} // namespace qotest
