/*
 * Each module fills a request form and hands it to getAndSaveToken, which adds the application,
 * format and lifetime fields, posts the form to the mediator's servers, decodes the base64 body
 * into a token and stores it in the mediator as a master or application token by its type. The
 * renew module sends the held token's server response and the picked roles, the explicit module a
 * user name, password and account, the location module only the account. The explicit and location
 * modules skip the request when a valid token is already held.
 */
#include "LoginModule.h"

#include "Base64Decoder.h"
#include "ExceptionRBAC.h"
#include "RbacLog.h"
#include "RequestFields.h"
#include "SecretText.h"
#include "SystemUtils.h"
#include "Util.h"

namespace RBAC {

namespace {

RBAC_UNIT_LOGGER();

std::string accountName() {
  std::string name;
  Zavo::Util::SystemUtils::getUser(name);
  return name;
}

void requestMasterTokenIfWanted(const LoginModuleMediator& mediator, CurlWrapper::RequestForm& form) {
  // The field's presence is what getAndSaveToken later reads as a master-token request.
  if (mediator.isUseMasterToken()) form[RequestFields::TOKEN_TYPE] = "1";
}

}  // namespace

void LoginModule::getAndSaveToken(CurlWrapper::RequestForm& form) {
  form[RequestFields::APPLICATION] = CurlWrapper::urlEncode(mediator_.getApplication());
  form[RequestFields::TOKEN_FORMAT] = "TEXT";
  // A master-token request sends the SSO lifetime; otherwise a lifetime is sent only when it
  // differs from the default. Renew forms never carry the type field, so they use the token
  // lifetime.
  if (form.count(RequestFields::TOKEN_TYPE) > 0) {
    form[RequestFields::LIFETIME] = std::to_string(mediator_.getSSOLifetime());
  } else if (mediator_.getTokenLifetime() != LoginModuleMediator::DEFAULT_TOKEN_LIFETIME) {
    form[RequestFields::LIFETIME] = std::to_string(mediator_.getTokenLifetime());
  }

  std::string header;
  std::string body;
  CurlWrapper::curlRequest(mediator_.getServers(), form, header, body);

  ByteVector bytes;
  bytes.reserve(1024);
  Zavo::Util::Base64Decoder::decodeBase64(body, bytes);
  std::unique_ptr<TokenClass> token;
  try {
    token.reset(new TokenClass(bytes));
  } catch (const ExceptionRBAC& e) {
    // Converted so that the chain's option rules treat a failed key load like any other
    // authentication failure.
    throw AuthenticationFailure("Unable to create the token: " + e.getMessage());
  }
  // Stored even when unverified: such a token counts as expired everywhere.
  mediator_.saveToken(std::move(token));
}

bool LoginModule::tokenAlreadyHeld(const char* module, const char* masterWording) const {
  if (mediator_.isValidTokenExists()) {
    RBAC_TRACE("%s: valid token already exists", module);
    return true;
  }
  if (mediator_.isMasterTokenExists()) {
    RBAC_TRACE("%s: master token already %s", module, masterWording);
    return true;
  }
  return false;
}

bool RenewLoginModule::login() {
  RBAC_TRACE("Renew login");
  if (mediator_.isValidTokenExists()) {
    RBAC_TRACE("Renew login: valid token already exists");
    return true;
  }
  const TokenClass* renewable = mediator_.findRenewableToken();
  if (renewable == nullptr) {
    RBAC_TRACE("Renew login: can't find renewable token");
    return false;
  }
  if (renewable->getTokenType() == TT_APPLICATION) {
    RBAC_TRACE("Renew login: renewable token found");
  } else {
    RBAC_TRACE("Renew login: master token found");
  }

  CurlWrapper::RequestForm form;
  // The server response is base64-encoded and then URL-escaped, since base64 output can hold
  // characters that need escaping in a form.
  form[RequestFields::ORIGIN] =
      CurlWrapper::urlEncode(Zavo::Util::Base64Decoder::encodeBase64(renewable->getRbacServerResponse()));
  if (RolePicker* picker = mediator_.getRolePicker()) {
    const ExtraFields* extra = renewable->getExtraFields();
    std::list<std::string> roles;
    picker->pickRoles(extra != nullptr ? extra->getRolesHint() : std::list<std::string>(),
                      extra != nullptr ? extra->getRolesLifetime() : std::list<int32_t>(), roles);
    // One Role field per role: the form writer adds no escaping of its own.
    std::string joined;
    for (const std::string& role : roles) {
      // Example: roles A and B give A&Role=B, which follows the Role field name when the form is
      // written, yielding two Role fields.
      if (!joined.empty()) joined += "&Role=";
      joined += CurlWrapper::urlEncode(role);
    }
    // With no roles picked, no Role field is sent.
    if (!joined.empty()) form[RequestFields::ROLE] = joined;
  }
  // The renewable token may be replaced from here on.
  getAndSaveToken(form);
  RBAC_TRACE("Renew login: success");
  return true;
}

bool ExplicitLoginModule::login() {
  RBAC_TRACE("Explicit login");
  if (tokenAlreadyHeld("Explicit login", "exists")) return true;
  CredentialsReader* reader = mediator_.getCredentialsReader();
  if (reader == nullptr) {
    RBAC_TRACE("Explicit login: credentials reader wasn't set");
    return false;
  }

  std::string userName;
  std::string password;
  const SecretWiper passwordWiper(password);
  reader->readCredentials(userName, password);
  CurlWrapper::RequestForm form;
  // The wiper binds to the form's own slot before the value is written; std::map keeps references
  // to its values valid, so later insertions do not move the string.
  std::string& encodedPassword = form[RequestFields::PASSWORD];
  const SecretWiper encodedPasswordWiper(encodedPassword);
  encodedPassword = Util::encodePercent(password);
  form[RequestFields::ACCOUNT_NAME] = CurlWrapper::urlEncode(accountName());
  form[RequestFields::USER_NAME] = CurlWrapper::urlEncode(userName);
  requestMasterTokenIfWanted(mediator_, form);
  getAndSaveToken(form);
  RBAC_TRACE("Explicit login: success");
  return true;
}

bool LocationLoginModule::login() {
  RBAC_TRACE("Location login");
  if (tokenAlreadyHeld("Location login", "obtained")) return true;
  CurlWrapper::RequestForm form;
  form[RequestFields::ACCOUNT_NAME] = CurlWrapper::urlEncode(accountName());
  requestMasterTokenIfWanted(mediator_, form);
  try {
    getAndSaveToken(form);
  } catch (const AuthenticationFailure& failure) {
    RBAC_WARNING("Location login: %s", failure.getMessage().c_str());
    return false;
  }
  RBAC_TRACE("Location login: success");
  return true;
}

}  // namespace RBAC
