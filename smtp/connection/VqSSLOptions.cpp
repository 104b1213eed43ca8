/*
 * Choosing a method replaces SSLVersions entirely, dropping versions set there before.
 */
#include "smtp/connection/VqSSLOptions.h"

void TVqSSLOptions::SetMethod(TVqSSLVersion method) {
  method_ = method;
  if (method == sslvSSLv23)
    SSLVersions = {sslvSSLv2, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2};
  else
    SSLVersions = {method};
}
