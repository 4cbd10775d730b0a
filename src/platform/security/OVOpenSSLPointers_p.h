#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

// Owning pointers for the OpenSSL objects this layer handles: each is freed with its own call.
struct OVOpenSSLFree
{
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(STACK_OF(X509) *s) const { sk_X509_pop_free(s, X509_free); }
    void operator()(BIO *b) const { BIO_free(b); }
};

using OVPKCS12Ptr = std::unique_ptr<PKCS12, OVOpenSSLFree>;
using OVEVPKeyPtr = std::unique_ptr<EVP_PKEY, OVOpenSSLFree>;
using OVX509Ptr = std::unique_ptr<X509, OVOpenSSLFree>;
using OVX509StackPtr = std::unique_ptr<STACK_OF(X509), OVOpenSSLFree>;
using OVBioPtr = std::unique_ptr<BIO, OVOpenSSLFree>;
