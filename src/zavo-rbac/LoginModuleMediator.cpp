/*
 * Holds the application, the server list and the two tokens for the modules of one context; a
 * token is valid when present and not expired with zero margin.
 */
#include "LoginModuleMediator.h"

#include "RbacClock.h"

namespace RBAC {

namespace {

bool isValid(const std::unique_ptr<TokenClass>& token) {
  return token && !token->isTokenExpired(0);
}

}  // namespace

LoginModuleMediator::LoginModuleMediator(const std::string& application,
                                         const std::list<std::string>& servers)
    : application_(application), servers_(servers) {}

void LoginModuleMediator::saveToken(std::unique_ptr<TokenClass> token) {
  // Any type other than TT_APPLICATION lands in the master slot; the token must be non-null.
  if (token->getTokenType() != TT_APPLICATION) {
    masterToken_ = std::move(token);
  } else {
    token_ = std::move(token);
  }
}

void LoginModuleMediator::logout(bool clearCache) {
  token_.reset();
  if (clearCache) masterToken_.reset();
}

bool LoginModuleMediator::isValidTokenExists() const {
  return isValid(token_);
}

bool LoginModuleMediator::isMasterTokenExists() const {
  return isValid(masterToken_);
}

const TokenClass* LoginModuleMediator::findRenewableToken() const {
  if (isMasterTokenExists()) return masterToken_.get();
  if (token_ && token_->getExtraFields() != nullptr &&
      token_->getExtraFields()->getRenewTill() / 1000 > Clock::nowSeconds()) {
    return token_.get();
  }
  return nullptr;
}

}  // namespace RBAC
