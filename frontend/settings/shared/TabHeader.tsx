// The heading of a settings tab: its icon and its title.
export function TabHeader({ icon, title, amber = false }: { icon: string; title: string; amber?: boolean }) {
  return (
    <div className="settings-tab-header">
      <img
        src={icon}
        alt=""
        className={amber ? "settings-tab-header__icon settings-tab-header__icon--amber" : "settings-tab-header__icon"}
      />
      <h2 className="settings-tab-header__title">{title}</h2>
    </div>
  );
}
