// The day and night styles of a briefing section page. A section's stylesheet links its theme
// style sheet as "...day.css" or "...night.css" (or marks the link with data-theme) and styles
// its colours under the class "day" or "night" of the html element; the app runs
//   changeCSS('night', getIndexForThemeLink()); changeThemeClassInHTMLTag('night');
// before it reveals the page. A page that defines these functions itself keeps its own.

if (typeof window.getIndexForThemeLink !== 'function') {
  // The index among the page's link elements of its theme style sheet; -1 without one.
  window.getIndexForThemeLink = function () {
    var links = document.getElementsByTagName('link');
    for (var i = 0; i < links.length; i++) {
      var link = links[i];
      var rel = (link.getAttribute('rel') || '').toLowerCase();
      if (rel.indexOf('stylesheet') < 0)
        continue;
      if (link.hasAttribute('data-theme') || /(day|night)\.css(\?.*)?$/i.test(link.getAttribute('href') || ''))
        return i;
    }
    return -1;
  };
}

if (typeof window.changeCSS !== 'function') {
  // Points the theme link at the style sheet of that name; nothing without a theme link.
  window.changeCSS = function (name, index) {
    if (name !== 'day' && name !== 'night')
      return false;
    var links = document.getElementsByTagName('link');
    if (typeof index !== 'number' || index < 0 || index >= links.length)
      return false;
    var link = links[index];
    link.setAttribute('data-theme', name);
    var href = link.getAttribute('href') || '';
    var next = href.replace(/(day|night)(\.css(\?.*)?)$/i, name + '$2');
    if (next !== href)
      link.setAttribute('href', next);
    return true;
  };
}

if (typeof window.changeThemeClassInHTMLTag !== 'function') {
  // The html element carries exactly one of the classes "day" and "night".
  window.changeThemeClassInHTMLTag = function (name) {
    if (name !== 'day' && name !== 'night')
      return false;
    var html = document.documentElement;
    html.classList.remove(name === 'day' ? 'night' : 'day');
    html.classList.add(name);
    return true;
  };
}

// A page that sets its own colours keeps them: the app's theme sheet (orvanta.css) steps aside.
// Looked at with that sheet switched off, a body or html element with a background of its own, or
// a body text colour other than the initial black, means the page chose its colours.
window.ovRespectPageColours = function () {
  var links = document.getElementsByTagName('link');
  var sheet = null;
  for (var i = 0; i < links.length; i++) {
    if (/(^|\/)orvanta\.css(\?.*)?$/i.test(links[i].getAttribute('href') || ''))
      sheet = links[i];
  }
  if (!sheet || !document.body)
    return false;
  sheet.disabled = true;
  var transparent = function (colour) { return colour === 'transparent' || colour === 'rgba(0, 0, 0, 0)'; };
  var body = window.getComputedStyle(document.body);
  var html = window.getComputedStyle(document.documentElement);
  var own = !transparent(body.backgroundColor) || !transparent(html.backgroundColor) || body.color !== 'rgb(0, 0, 0)';
  sheet.disabled = own;
  return own;
};

true;
